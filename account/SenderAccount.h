#pragma once

#include "FileIo.h"
#include "NativeAccount.h"

#include <QString>
#include <QStringList>

#include <optional>

// Who runs the sender. Zentaro runs the sender as the account Zentaro runs
// as, and the sender reads that account's settings. Zentaro is found from
// the folder that holds its Zentaro.ini: the service whose program lies in
// that folder or below it, failing that a running program there. Found
// through the system's own lists and files; no other program is started.
struct SenderAccount
{
    enum class Found {
        Nothing, // no such service or program: nothing is known of the account
        Operator, // the account that runs this program: its settings are the sender's
        Other, // another account
    };
    Found found = Found::Nothing;
    QString name; // the account as the operator knows it: "zentaro", "NetworkService"
    QString service; // the service that runs Zentaro; "" for a running program found
    QString program; // Zentaro's program, as found
    // Other: the system's own identity of the account; none where the
    // account named could not be found.
    std::optional<NativeAccount::Type> account;

    // For a sentence: "the service "ZentaroSvc" under NetworkService", "the
    // program "/opt/zentaro/zentaro" under zentaro".
    QString described() const;
};

namespace SenderAccounts {

// Looks for the account that runs Zentaro, from Zentaro.ini's path. A
// folder that many programs share (/tmp, /opt, a drive's root, Program
// Files) tells nothing: Nothing is found there.
SenderAccount find(const FilePath &zentaroIni);

// For tests: where service definitions are looked for instead of the
// system's own folders (Linux: systemd's unit folders), and whether running
// programs are looked at.
void setPlacesForTests(const QStringList &serviceFolders, bool lookAtPrograms);

} // namespace SenderAccounts
