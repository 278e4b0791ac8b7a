#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// What every read and write that can fail answers. message is empty when it
// went well; otherwise it says why not in plain words: a whole sentence for
// the operator where the failure leaves the INI files and the store, the
// reason that completes one ("the disk is full") inside them.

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
    QString message; // why the change cannot be made; empty when it can
    bool changed = false; // false when the file already says it
    QByteArray contents; // the new file, when changed
};

} // namespace FileIo
