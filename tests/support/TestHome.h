#pragma once

#include <QObject>

namespace TestHome {

// Keeps a test out of the home of whoever runs it, however it is started.
// Under ctest every test has the build tree's test home (WELCORA_TEST_HOME
// says so); started any other way, HOME and the XDG folders point at a fresh
// private folder, removed when the test ends. Qt's standard paths are in
// test mode either way. Runs before the application object is made.
void useOwn();

} // namespace TestHome

// The base of every test object: QTest runs initMain() before anything else.
class TestCase : public QObject
{
public:
    using QObject::QObject;
    static void initMain() { TestHome::useOwn(); }
};
