#pragma once

#include "SettingsStore.h"

// The settings store on Linux, as plain files: <root>/<application>/
// <section>/<key>, each file holding exactly the value's UTF-8 bytes. Any
// program can read a value by reading one file. Folders are private (0700),
// files 0600, since the store holds the database password: a store folder
// that is a link or belongs to another user is refused, one that is open to
// others is closed again, and a value file that is a link is neither read
// nor written through. SettingsStore's place is the root.
namespace FolderStore {

// Where a value lives; empty when a name cannot safely be a file name.
FilePath pathOf(
    const FilePath &root, const QString &application, const QString &section, const QString &key);

} // namespace FolderStore
