#pragma once

#include "UserDatabase.h"

#include <QObject>

#include <memory>

// One UserDatabase::connect, run on a thread of its own so that the window
// stays alive while the driver waits for a server. finished() comes on the
// thread that made the attempt. An attempt that is destroyed before it ends
// is given up: its thread runs on to the driver's own end (which may never
// come) touching nothing but its own copy of the values, and nothing is
// reported. A program that ends while such a thread runs must end without
// waiting for it (anyRunning).
class ConnectionAttempt : public QObject
{
    Q_OBJECT

public:
    ConnectionAttempt(const QString &dataSource, const QString &user, const QString &password,
        int timeoutSeconds, QObject *parent = nullptr);
    ~ConnectionAttempt() override;

    // Whether the thread of any attempt, given up or not, is still inside
    // the driver.
    static bool anyRunning();

signals:
    void finished(const UserDatabase::Outcome &outcome);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
