#pragma once

#include "Configuration.h"
#include "SenderAccount.h"

#include <QHash>
#include <QObject>

#include <functional>

#include <memory>

// The sender's store for each Zentaro.ini: the account that runs Zentaro,
// found from the file's folder (SenderAccounts::find), and where that is
// another account than this program's, that account's store. Each folder
// is looked at once, on a thread of its own that is waited for a few seconds
// at most: a system that does not answer leaves the operator's own store,
// as where nothing is found, and is asked again at the next save.
class SenderStores
{
public:
    SenderStores();
    ~SenderStores();
    SenderStores(const SenderStores &) = delete;
    SenderStores &operator=(const SenderStores &) = delete;

    SendersStore forIni(const QString &iniFilePath);
    // Looks for that path's account without waiting for it (the window's
    // start): done runs on context's thread once it is known, unless
    // context is gone by then.
    void lookAhead(const QString &iniFilePath, QObject *context, std::function<void()> done);

private:
    void remember(const QString &iniFilePath, const SenderAccount &found);

    struct Known
    {
        SenderAccount account;
        std::unique_ptr<SettingsStore> store;
        QString whyNot;
    };
    QHash<QString, std::shared_ptr<Known>> m_known; // by Zentaro.ini's path
};
