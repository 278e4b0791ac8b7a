#include "setting.h"

#include "Accessibility.h"
#include "ButtonKeys.h"
#include "DefaultTemplate.h"
#include "FileDialog.h"
#include "Fonts.h"
#include "MessagePreview.h"
#include "PasswordBox.h"
#include "SettingsStore.h"
#include "Skin.h"
#include "SystemText.h"
#include "TabControl.h"
#include "TemplateBox.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

using namespace WindowLayout;

setting::setting(SettingsStore &store, QWidget *parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_programFolder(FileIo::programFolder())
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

    m_skin = new Skin(this);
    m_skin->setObjectName(QStringLiteral("Skin1"));
    m_cd1 = new FileDialog(QStringLiteral("Find Zentaro Directory"), this);
    m_cd1->setObjectName(QStringLiteral("CD1"));
    m_cd1->setFilter(QStringLiteral("*.ini"));
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer); // never before the promised time

    buildControls();
    buildMenus();
    m_tabs->setCurrentIndex(SettingPage);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Load();
    ensurePolished(); // sizes below depend on the skin
    fitLabelsToTheirBoxes();
    centreOnScreen();
    m_tabs->setFocus();
}

setting::~setting()
{
    // A connection attempt still under way is given up with the window.
    if (m_attempt)
        QApplication::restoreOverrideCursor();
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
        case Kind::TextBox:
            widget = new QLineEdit(caption, page);
            break;
        case Kind::PasswordBox:
            widget = new PasswordBox(page);
            break;
        case Kind::TemplateBox: {
            auto *box = new TemplateBox(page);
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
    m_message = findChild<TemplateBox *>(QStringLiteral("message"));
    m_iniFilePath = findChild<QLineEdit *>(QStringLiteral("IniFilePath"));
    m_text6 = findChild<QLineEdit *>(QStringLiteral("Text6"));
    m_text7 = findChild<QLineEdit *>(QStringLiteral("Text7"));
    m_text8 = findChild<PasswordBox *>(QStringLiteral("Text8"));
    m_text9 = findChild<QLineEdit *>(QStringLiteral("Text9"));

    auto button
        = [this](const char *name) { return findChild<QPushButton *>(QString::fromLatin1(name)); };
    connect(button("testbtn"), &QPushButton::clicked, this, &setting::testMessage);
    connect(button("reloadbtn"), &QPushButton::clicked, this, &setting::reloadMessage);
    connect(button("savebtn"), &QPushButton::clicked, this, &setting::saveMessage);
    connect(button("Brows"), &QPushButton::clicked, this, &setting::browse);
    connect(button("update"), &QPushButton::clicked, this, &setting::discover);
    connect(button("save"), &QPushButton::clicked, this, &setting::saveConfiguration);

    describeForAccessibility();
    offerDataSources();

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
    m_message->setAccessibleName(QStringLiteral("Welcome message"));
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
    connect(item(file, "svconf", QStringLiteral("Save Message")), &QAction::triggered, this,
        &setting::saveMessage);
    connect(item(file, "re", QStringLiteral("Reload Message")), &QAction::triggered, this,
        &setting::reloadMessage);
    connect(item(file, "savconfig", QStringLiteral("Save Configuration")), &QAction::triggered,
        this, &setting::saveConfiguration);
    m_testConnection = item(file, "testconn", QStringLiteral("&Test Connection"));
    connect(m_testConnection, &QAction::triggered, this, &setting::testConnection);
    file->addSeparator()->setObjectName(QStringLiteral("sep"));
    connect(item(file, "ext", QStringLiteral("Exit")), &QAction::triggered, this,
        &setting::exitProgram);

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

QString setting::read(const StoreEntry &entry, const QWidget *box, QStringList &problems) const
{
    const ReadResult<QString> read = m_store.read(entry);
    if (!read.ok())
        problems.append(
            QStringLiteral("%1 was not loaded. %2").arg(operatorName(box), read.message));
    return read.value;
}

bool setting::write(
    const StoreEntry &entry, const QString &value, const QWidget *box, QStringList &errors)
{
    const WriteResult result = m_store.WriteSetting(entry, value);
    if (!result.ok())
        errors.append(
            QStringLiteral("%1 was not saved. %2").arg(operatorName(box), result.message));
    return result.ok();
}

void setting::showErrors(const QStringList &errors)
{
    if (!errors.isEmpty())
        showBox(QMessageBox::Critical, errors.join(QLatin1Char('\n')));
}

void setting::showBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationName(), text, QMessageBox::Ok, this);
    prepareBox(box);
    box.exec();
}

void setting::prepareBox(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // Ctrl+C copies what the box says (a driver's words, a path) on every
    // platform, as Windows' own boxes do.
    auto *copy = new QShortcut(QKeySequence::Copy, &box);
    connect(copy, &QShortcut::activated, &box,
        [&box] { QGuiApplication::clipboard()->setText(box.text()); });
}

void setting::Load()
{
    m_skin->apply(this);
    QStringList problems;
    const QString stored = read(Store::Message, m_message, problems);
    if (!stored.isEmpty())
        m_message->setTemplate(stored);
    m_iniFilePath->setText(read(Store::IniFilePath, m_iniFilePath, problems));
    for (const DatabaseBox &v : databaseBoxes())
        v.box->setText(read(v.entry, v.box, problems));
    m_text9->setText(read(Store::IspName, m_text9, problems));
    if (!problems.isEmpty()) {
        // Told once the window is up: its boxes show what a first start would.
        problems.append(QStringLiteral(
            "Those boxes show what they would on a first start; the stored values are unchanged "
            "until you save."));
        QTimer::singleShot(0, this, [this, problems] { showErrors(problems); });
    }
}

QString setting::operatorName(const QWidget *box) const
{
    // As the operator knows it: the label beside the box, or the box's own name.
    return box->accessibleName().remove(QLatin1Char(':'));
}

void setting::testMessage()
{
    // Shown as it stands: the sender fills the placeholders, not this program.
    showMessagePreview(m_message->templateText(), this);
}

void setting::reloadMessage()
{
    QStringList problems;
    m_message->setTemplate(read(Store::Message, m_message, problems));
    showErrors(problems);
}

void setting::saveMessage()
{
    QStringList errors;
    const QString text = m_message->templateText();
    const bool saved = write(Store::Message, text, m_message, errors);
    showErrors(errors);
    // Saved as it stands all the same: the operator may mean it.
    QStringList warnings;
    const QStringList unfilled = m_message->unfilledPlaceholders();
    if (!unfilled.isEmpty())
        warnings.append(
            QStringLiteral("The sender does not fill in %1: every customer would get %2 as it "
                           "stands in the welcome message.")
                .arg(unfilled.join(QStringLiteral(", ")),
                    unfilled.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    // The sender reads the message as the system's 8-bit text.
    const QStringList unheld = saved ? SystemText::unheldCharacters(text, 3) : QStringList();
    if (!unheld.isEmpty())
        warnings.append(
            QStringLiteral("The sender reads the message in %1, which cannot hold some of its "
                           "characters (the first: \"%2\"): every customer would get \"?\" for "
                           "each of them.")
                .arg(SystemText::name(), unheld.join(QStringLiteral("\", \""))));
    if (!warnings.isEmpty())
        showBox(QMessageBox::Warning, warnings.join(QLatin1Char('\n')));
}

void setting::exitProgram()
{
    // As the title bar's close: the last window closed ends the program.
    close();
}
