#pragma once

#include <QObject>

namespace UserDatabase {
struct Outcome;
}

class ConnectionAttempt;
class SenderStores;
class SettingPage;
class QAction;
class QProgressDialog;
class QTimer;
class QWidget;

// File > Test Connection: does the user database open with the values in
// the User DB boxes, as the sender will open it? One attempt at a time, on
// a thread of its own; the window stays alive, and answers by its own
// deadline whatever the driver does.
class ConnectionCheck : public QObject
{
    Q_OBJECT

public:
    // senders: who runs the sender, which may see other data sources.
    ConnectionCheck(
        SettingPage &page, SenderStores &senders, QAction *testConnection, QWidget *window);
    ~ConnectionCheck() override;

    // The data sources of this machine, suggested in the data-source box.
    void offerDataSources();
    void run();

private:
    void end();
    void show(const UserDatabase::Outcome &outcome, const QString &dataSource, const QString &user,
        bool passwordEmpty);

    SettingPage &m_page;
    SenderStores &m_senders;
    QAction *m_testConnection;
    QWidget *m_window;
    // While Test Connection waits for the database.
    ConnectionAttempt *m_attempt = nullptr;
    QProgressDialog *m_connecting = nullptr;
    QTimer *m_deadline = nullptr;
};
