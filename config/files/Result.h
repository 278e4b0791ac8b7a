#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// What every read and write of config/ that can fail answers to the rest of
// the program. message is empty when it went well; otherwise it says why not
// in one sentence the operator can read as it stands (composed in
// files/Words.cpp and store/SettingsStore.cpp). Inside config/ a failure is a
// reason, a fragment that completes such a sentence ("the disk is full").

// A write (or any change): done, or why not.
struct WriteResult
{
    QString message;

    bool ok() const { return message.isEmpty(); }
    static WriteResult success() { return {}; }
    static WriteResult failure(const QString &message) { return {message}; }
};

// A read: the value, or why it could not be had (the value is then empty).
template<typename T>
struct ReadResult
{
    T value {};
    QString message;

    bool ok() const { return message.isEmpty(); }
    static ReadResult success(T value) { return {std::move(value), QString()}; }
    static ReadResult failure(const QString &message) { return {T(), message}; }
};

namespace FileIo {

// The change a rewrite of a file makes: new contents, nothing to do, or why not.
struct Change
{
    QString refused; // why the change cannot be made (a reason); empty when it can
    bool changed = false; // false when the file already says it
    QByteArray contents; // the new file, when changed
};

} // namespace FileIo
