#pragma once

// What assistive technology is told of this window's own controls, where Qt's
// defaults would mislead a screen reader: the tabs say which one is selected,
// and the keyboard focus is reported on one object at a time.
namespace Accessibility {

// Once, before the window is made.
void install();

} // namespace Accessibility
