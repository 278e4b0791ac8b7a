/*
 * Holds the main window's table of controls and answers two questions from it: in what order the
 * focusable controls take the keyboard, and which control holds a given setting. Each row gives a
 * control's name, kind, page, caption, left, top, width, height, tab order, the control a label
 * names, whether the label sizes itself, and the value the control holds.
 */
#include "WindowLayout.h"

#include <algorithm>

namespace WindowLayout {

// A function-local static, built once on the first call; every caller gets the same list, which
// lives until the program ends. Every label has order 0, which focusChain never sees because it
// drops labels.
const QList<Control> &controls()
{
    // clang-format off
    static const QList<Control> table = {
        // name         kind               page         caption                  left  top   width height order buddy         autoSize holds
        {"message",     Kind::TemplateBox, MessageTab, "",                      120,  600,  6135, 3435,  1,  nullptr,       false, Holds::Message      },
        {"savebtn",     Kind::Button,      MessageTab, "Save",                  5100, 4140, 1155, 315,   2,  nullptr,       false, Holds::Nothing      },
        {"reloadbtn",   Kind::Button,      MessageTab, "Reload",                3690, 4140, 1155, 315,   3,  nullptr,       false, Holds::Nothing      },
        {"testbtn",     Kind::Button,      MessageTab, "Test",                  2280, 4140, 1155, 315,   4,  nullptr,       false, Holds::Nothing      },
        {"Label9",      Kind::Label,       SettingTab, "Zentaro.ini Path:",     180,  600,  1230, 195,   0,  "IniFilePath", true, Holds::Nothing      },
        {"IniFilePath", Kind::TextBox,     SettingTab, "",                      1500, 540,  3795, 315,   5,  nullptr,       false, Holds::IniFilePath  },
        {"Brows",       Kind::Button,      SettingTab, "Brows",                 5400, 540,  855,  315,   6,  nullptr,       false, Holds::Nothing      },
        {"update",      Kind::Button,      SettingTab, "Discover",              2280, 900,  1875, 315,   7,  nullptr,       false, Holds::Nothing      },
        {"Label6",      Kind::Label,       SettingTab, "User DB Data Source:",  180,  1560, 1590, 195,   0,  "Text6",       true,  Holds::Nothing      },
        {"Text6",       Kind::TextBox,     SettingTab, "",                      1800, 1500, 3495, 315,   13, nullptr,       false, Holds::DataSource   },
        {"Label7",      Kind::Label,       SettingTab, "User DB Login User:",   180,  1920, 1455, 195,   0,  "Text7",       true,  Holds::Nothing      },
        {"Text7",       Kind::TextBox,     SettingTab, "",                      1800, 1860, 3495, 315,   9,  nullptr,       false, Holds::LoginUser    },
        {"Label8",      Kind::Label,       SettingTab, "User DB Login PWD:",    180,  2280, 1515, 195,   0,  "Text8",       true,  Holds::Nothing      },
        {"Text8",       Kind::PasswordBox, SettingTab, "",                      1800, 2220, 3495, 315,   10, nullptr,       false, Holds::LoginPassword},
        {"Label1",      Kind::Label,       SettingTab, "ISP Name",              180,  2640, 720,  195,   0,  "Text9",       true,  Holds::Nothing      },
        {"Text9",       Kind::TextBox,     SettingTab, "",                      1800, 2580, 3495, 315,   16, nullptr,       false, Holds::IspName      },
        {"save",        Kind::Button,      SettingTab, "Save",                  2280, 4080, 1875, 315,   14, nullptr,       false, Holds::Nothing      },
        {"Label2",      Kind::Label,       AboutTab,   "Welcora",               300,  600,  3135, 735,   0,  nullptr,       false, Holds::Nothing      },
        {"Label5",      Kind::Label,       AboutTab,   "For more information please visit www.welcora.example",
                                                                                 360,  2760, 4875, 255,   0,  nullptr,       false, Holds::Nothing      },
    };
    // clang-format on
    return table;
}

QStringList focusChain()
{
    // Labels never take focus, so they are left out before sorting.
    QList<Control> focusable;
    for (const Control &c : controls()) {
        if (c.kind != Kind::Label)
            focusable.append(c);
    }
    // Ascending by order. std::sort is not stable, but every focusable row has its own number, so
    // the result is fixed. For example, Text7 (9) and Text8 (10) come before Text6 (13), and save
    // (14) comes before Text9 (16), whatever their place in the table.
    std::sort(focusable.begin(), focusable.end(),
        [](const Control &a, const Control &b) { return a.order < b.order; });
    QStringList names;
    // The names are narrow literals, read as Latin-1.
    for (const Control &c : focusable)
        names.append(QString::fromLatin1(c.name));
    return names;
}

QString boxHolding(Holds value)
{
    // The first row whose value matches wins. Every value except Nothing appears in exactly one
    // row; asking for Nothing gives savebtn, the first row that holds nothing.
    for (const Control &c : controls()) {
        if (c.holds == value)
            return QString::fromLatin1(c.name);
    }
    // An empty name when no row holds the value.
    return {};
}

} // namespace WindowLayout
