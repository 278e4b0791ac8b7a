#include "setting.h"

#include "Accessibility.h"
#include "Boxes.h"
#include "ButtonKeys.h"
#include "Configuration.h"
#include "ConnectionCheck.h"
#include "DefaultTemplate.h"
#include "DirectionKeys.h"
#include "FileDialog.h"
#include "Fonts.h"
#include "MessagePage.h"
#include "PasswordBox.h"
#include "SenderStores.h"
#include "SettingPage.h"
#include "Skin.h"
#include "TabControl.h"
#include "TemplateBox.h"
#include "WindowLayout.h"

#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

using namespace WindowLayout;

setting::setting(SettingsStore &store, QWidget *parent)
    : QMainWindow(parent)
{
    Accessibility::install();
    setObjectName(QStringLiteral("setting"));
    setWindowTitle(QStringLiteral("Welcora V2.0 Setting"));
    setWindowIcon(QIcon(QStringLiteral(":/welcora.png")));
    // The dialog font the layout was drawn with; controls without a font of
    // their own use it.
    setFont(Fonts::dialogFont());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(clientSize);
    setCentralWidget(client);
    m_tabs = new TabControl(
        {QStringLiteral("Message"), QStringLiteral("Setting"), QStringLiteral("About")},
        tabRowHeight, client);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(tabControl);
    m_tabs->tabBar()->setFont(Fonts::dialogFont());

    auto *skin = new Skin(this);
    skin->setObjectName(QStringLiteral("Skin1"));
    m_fileDialog = new FileDialog(QStringLiteral("Find Zentaro Directory"), this);
    m_fileDialog->setObjectName(QStringLiteral("CD1"));

    buildControls();
    describeForAccessibility();
    // The commands' words name the boxes as the operator knows them.
    const auto name
        = [this](Holds value) { return findChild<QWidget *>(boxHolding(value))->accessibleName(); };
    // The sender reads the settings of the account Zentaro runs it as: each
    // save stores them for that account too.
    m_senderStores = std::make_unique<SenderStores>();
    m_configuration = std::make_unique<Configuration>(store,
        BoxNames {name(Holds::Message), name(Holds::IniFilePath),
            {name(Holds::DataSource), name(Holds::LoginUser), name(Holds::LoginPassword)},
            name(Holds::IspName)},
        [this](const QString &iniFilePath) { return m_senderStores->forIni(iniFilePath); });
    m_messagePage
        = new MessagePage(*m_configuration, findChild<TemplateBox *>(boxHolding(Holds::Message)),
            findChild<QLineEdit *>(boxHolding(Holds::IniFilePath)), this);
    m_settingPage = new SettingPage(*m_configuration, m_fileDialog, this);
    buildMenus();
    m_connectionCheck->offerDataSources();
    m_tabs->setCurrentIndex(WindowLayout::SettingTab);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    skin->apply(this);
    load();
    ensurePolished(); // sizes below depend on the skin
    fitLabelsToTheirBoxes();
    centreOnScreen();
    m_tabs->setFocus();
}

setting::~setting() = default;

QString setting::applicationName()
{
    return Boxes::title();
}

void setting::setProgramFolder(const FilePath &folder)
{
    m_settingPage->setProgramFolder(folder);
}

void setting::buildControls()
{
    for (const Control &c : controls()) {
        QWidget *page = m_tabs->page(c.page);
        const QString caption = QString::fromLatin1(c.caption);
        QWidget *widget = nullptr;
        switch (c.kind) {
        case Kind::Label:
            widget = new QLabel(caption, page);
            break;
        case Kind::TextBox: {
            auto *line = new QLineEdit(caption, page);
            DirectionKeys::install(line);
            widget = line;
            break;
        }
        case Kind::PasswordBox:
            widget = new PasswordBox(page);
            break;
        case Kind::TemplateBox: {
            auto *box = new TemplateBox(page);
            DirectionKeys::install(box);
            box->setLineWrapMode(QPlainTextEdit::NoWrap);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setTabChangesFocus(true);
            box->setFont(Fonts::dialogFont());
            box->setTemplate(defaultTemplate());
            widget = box;
            break;
        }
        case Kind::Button: {
            auto *button = new QPushButton(caption, page);
            ButtonKeys::install(button);
            widget = button;
            break;
        }
        }
        widget->setObjectName(QString::fromLatin1(c.name));
        widget->setGeometry(pixels(c));
    }

    auto *title = findChild<QLabel *>(QStringLiteral("Label2"));
    title->setFont(Fonts::titleFont());

    QWidget *previous = m_tabs->tabBar();
    for (const QString &name : focusChain()) {
        QWidget *next = findChild<QWidget *>(name);
        setTabOrder(previous, next);
        previous = next;
    }
}

void setting::describeForAccessibility()
{
    // A box is named by the label beside it, which also takes its mnemonic.
    for (const Control &c : controls()) {
        if (c.kind != Kind::Label || !c.buddy)
            continue;
        auto *label = findChild<QLabel *>(QString::fromLatin1(c.name));
        QWidget *box = findChild<QWidget *>(QString::fromLatin1(c.buddy));
        label->setBuddy(box);
        box->setAccessibleName(label->text());
    }
    // The template box describes itself, with the placeholders it holds.
    findChild<TemplateBox *>(boxHolding(Holds::Message))
        ->setAccessibleName(QStringLiteral("Welcome message"));
    static const struct
    {
        const char *name;
        const char *description;
    } buttons[] = {
        {"savebtn", "Stores the welcome message."},
        {"reloadbtn", "Brings back the stored welcome message."},
        {"testbtn", "Shows the welcome message as it stands."},
        {"Brows", "Finds Zentaro.ini with a file dialog."},
        {"update", "Reads the user database settings from Zentaro.ini."},
        {"save", "Stores the settings and tells Zentaro to run the sender."},
    };
    for (const auto &b : buttons) {
        findChild<QPushButton *>(QString::fromLatin1(b.name))
            ->setAccessibleDescription(QString::fromLatin1(b.description));
    }
    // A button is named by its caption, but for two: "Brows" would be spoken
    // as a word, and two buttons are captioned "Save".
    findChild<QPushButton *>(QStringLiteral("Brows"))->setAccessibleName(QStringLiteral("Browse"));
    findChild<QPushButton *>(QStringLiteral("save"))
        ->setAccessibleName(QStringLiteral("Save Configuration"));
}

void setting::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("Filemenu"));
    auto item = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    connect(item(file, "svconf", QStringLiteral("Save Message")), &QAction::triggered,
        m_messagePage, &MessagePage::save);
    connect(item(file, "re", QStringLiteral("Reload Message")), &QAction::triggered, m_messagePage,
        &MessagePage::reload);
    connect(item(file, "savconfig", QStringLiteral("Save Configuration")), &QAction::triggered,
        m_settingPage, &SettingPage::saveConfiguration);
    QAction *testConnection = item(file, "testconn", QStringLiteral("&Test Connection"));
    m_connectionCheck = new ConnectionCheck(*m_settingPage, *m_senderStores, testConnection, this);
    connect(testConnection, &QAction::triggered, m_connectionCheck, &ConnectionCheck::run);
    file->addSeparator()->setObjectName(QStringLiteral("sep"));
    // As the title bar's close: the last window closed ends the program.
    connect(item(file, "ext", QStringLiteral("Exit")), &QAction::triggered, this, &QWidget::close);

    // The buttons do what their menu items do.
    const auto button
        = [this](const char *name) { return findChild<QPushButton *>(QString::fromLatin1(name)); };
    connect(button("testbtn"), &QPushButton::clicked, m_messagePage, &MessagePage::test);
    connect(button("reloadbtn"), &QPushButton::clicked, m_messagePage, &MessagePage::reload);
    connect(button("savebtn"), &QPushButton::clicked, m_messagePage, &MessagePage::save);
    connect(button("Brows"), &QPushButton::clicked, m_settingPage, &SettingPage::browse);
    connect(button("update"), &QPushButton::clicked, m_settingPage, &SettingPage::discover);
    connect(button("save"), &QPushButton::clicked, m_settingPage, &SettingPage::saveConfiguration);

    // Help has nothing to show yet: greyed, and its items do nothing.
    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("help1"));
    item(help, "Help2", QStringLiteral("Help"));
    item(help, "About", QStringLiteral("About"));
    help->setEnabled(false);
}

void setting::fitLabelsToTheirBoxes()
{
    // Labels size themselves to their captions in the dialog font as it is:
    // a size between whole pixels is drawn with pixels missing. A caption
    // wider than the layout drew it takes the free space up to its box, then
    // the margin to its left, never the box's place.
    constexpr int leftMargin = 2;
    for (const Control &c : controls()) {
        if (!c.autoSize)
            continue;
        auto *label = findChild<QLabel *>(QString::fromLatin1(c.name));
        const QWidget *box = findChild<QWidget *>(QString::fromLatin1(c.buddy));
        const int designedLeft = label->x();
        const auto place = [&] {
            label->adjustSize();
            // The full advance, so a closing ':' is never clipped.
            const int width
                = qMax(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            const int lastColumn = box->x() - 3; // two pixels apart from the box
            const int left = qMax(leftMargin, qMin(designedLeft, lastColumn + 1 - width));
            label->setGeometry(left, label->y(), width, label->height());
            return label->geometry().right() <= lastColumn;
        };
        // Only a stand-in for the dialog font may be far wider; it is made
        // smaller by whole pixels.
        QFont font = label->font();
        int pixels = QFontInfo(font).pixelSize();
        while (!place() && pixels > 8) {
            font.setPixelSize(--pixels);
            label->setFont(font);
        }
    }
}

void setting::centreOnScreen()
{
    adjustSize();
    if (const QScreen *where = screen())
        setGeometry(QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, size(), where->availableGeometry()));
}

void setting::load()
{
    const Configuration::Loaded loaded = m_configuration->load();
    if (loaded.message)
        m_messagePage->show(*loaded.message);
    m_settingPage->show(loaded.settings);
    // Told once the window is up: its boxes show what a first start would.
    if (!loaded.problems.isEmpty())
        QTimer::singleShot(0, this, [this, problems = loaded.problems] {
            Boxes::show(this, QMessageBox::Critical, problems);
        });
    // Then, once known, never holding the window: whether the sender reads
    // other values than these.
    const QString path = loaded.settings.iniFilePath;
    QTimer::singleShot(0, this, [this, path] {
        m_senderStores->lookAhead(path, this, [this, path] {
            // Known from here on (a test waits for it).
            setProperty("senderCompared", true);
            Boxes::show(this, QMessageBox::Warning,
                m_configuration->differencesFromSender(m_senderStores->forIni(path)));
        });
    });
}
