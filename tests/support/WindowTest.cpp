/*
 * Drives the real settings window from tests. readModals polls every 5 ms on a timer while the
 * trigger runs, records each message box and closes it. WindowFixture builds a private store and
 * opens the window over it, with an executable sender file in a program folder of its own. It
 * finds controls by object name so tests can type, click and trigger.
 */
#include "WindowTest.h"

#include "TestStore.h"

#include "TabControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

QList<ModalBox> readModals(const std::function<void()> &trigger,
    const std::function<void(QMessageBox &)> &inspect, int deadlineMs)
{
    QList<ModalBox> seen;
    QElapsedTimer running;
    QString stuck;
    QTimer poll;
    poll.setInterval(5);
    // The timer also fires inside the nested event loop that a modal box starts, which is how the
    // box is read while trigger() is still blocked in it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            // A modal window that is not a message box is closed only after the deadline, and only
            // once, and its class and title are kept for the failure message.
            if (modal && running.elapsed() > deadlineMs && stuck.isEmpty()) {
                stuck = modal->metaObject()->className() + QStringLiteral(" \"")
                    + modal->windowTitle() + QLatin1Char('"');
                modal->close();
            }
            return;
        }
        // A box stays the active modal until its click has been processed, so this mark keeps the
        // next tick from recording it twice.
        if (box->property("welcoraTestRead").toBool())
            return; // already read, closing
        box->setProperty("welcoraTestRead", true);
        ModalBox read;
        read.shown = true;
        read.title = box->windowTitle();
        read.text = box->text();
        read.icon = box->icon();
        for (QAbstractButton *button : box->buttons()) {
            read.buttons.append(box->standardButton(button));
            read.captions.append(button->text().remove(QLatin1Char('&')));
        }
        seen.append(read);
        if (inspect)
            inspect(*box);
        // If inspect already answered the box, no button is pressed on it a second time.
        if (!box->isVisible())
            return; // answered by inspect
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    });
    running.start();
    poll.start();
    trigger();
    poll.stop();
    if (!stuck.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("a modal %1 was still open after %2 s")
                                    .arg(stuck)
                                    .arg(deadlineMs / 1000)),
            __FILE__, __LINE__);
    return seen;
}

ModalBox readModal(
    const std::function<void()> &trigger, const std::function<void(QMessageBox &)> &inspect)
{
    const QList<ModalBox> seen = readModals(trigger, inspect);
    return seen.isEmpty() ? ModalBox() : seen.first();
}

WindowFixture::WindowFixture()
    : m_store(makeTestStore(m_dir.path()))
{ }

QString WindowFixture::programFolder() const
{
    return QDir::toNativeSeparators(m_programDir.path());
}

setting &WindowFixture::open()
{
    // The old window is destroyed before the new one is built, so two windows never exist over the
    // same store together.
    m_window.reset();
    m_window = std::make_unique<setting>(*m_store);
    // An empty file named as the sender and executable for its owner, so code that looks for the
    // sender beside the program finds one.
    if (QDir().mkpath(programFolder())) {
        QFile sender(programFolder() + QDir::separator()
            + FileIo::programFileName(QStringLiteral("kovrapost")));
        if (!sender.open(QIODevice::WriteOnly)
            || !sender.setPermissions(sender.permissions() | QFile::ExeOwner))
            qWarning("could not put a sender into %s", qPrintable(programFolder()));
    }
    m_window->setProgramFolder(programFolder());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the window was not exposed");
    return *m_window;
}

void WindowFixture::type(const char *box, const QString &text)
{
    QLineEdit *edit = find<QLineEdit>(box);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Each character goes in as a text-only key event with Key_unknown, so characters that no key
    // produces still arrive through normal input.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), text);
}

void WindowFixture::click(const char *button)
{
    QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
}

void WindowFixture::trigger(const char *action)
{
    find<QAction>(action)->trigger();
}

QList<ModalBox> WindowFixture::testConnection()
{
    auto *action = find<QAction>("testconn");
    return readModals([&] {
        action->trigger();
        // The wait ends when the action is enabled again, which this code takes as the end of the
        // attempt, or after 60 s.
        if (!QTest::qWaitFor([&] { return action->isEnabled(); }, 60000))
            QTest::qFail("Test Connection did not end within a minute", __FILE__, __LINE__);
        // The short wait lets the poll read a box that was shown just as the action was enabled
        // again.
        QTest::qWait(50); // a box shown at the end has been read
    });
}

void WindowFixture::showTab(int index)
{
    QTabBar *tabs = find<TabControl>("SSTab1")->tabBar();
    // Clicking the centre of the tab's rectangle changes the tab the way a mouse user does, with
    // the tab bar's own signals.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}
