/*
 * Reads the file's DOS header, follows the offset stored there to the PE signature, and maps the
 * machine field to a kind. A short read, a missing signature or a machine not listed below gives
 * Unknown.
 */
#include "SenderProgram.h"

namespace SenderProgram {

Kind kindOf(const FilePath &path)
{
    // "MZ", the PE header's offset at 0x3C, "PE\0\0", then the machine.
    const QByteArray dos = FileIo::readPart(path, 0, 64);
    if (dos.size() < 64 || !dos.startsWith("MZ"))
        return Kind::Unknown;
    const auto byte = [](const QByteArray &b, int i) { return quint32(uchar(b[i])); };
    // The offset is little-endian: bytes 0x3C to 0x3F are joined lowest first.
    const quint32 offset
        = byte(dos, 0x3C) | byte(dos, 0x3D) << 8 | byte(dos, 0x3E) << 16 | byte(dos, 0x3F) << 24;
    // An offset past 1 MiB is taken as no program, before any second read.
    if (offset > 1024 * 1024)
        return Kind::Unknown;
    const QByteArray pe = FileIo::readPart(path, offset, 6);
    if (pe.size() < 6 || !pe.startsWith(QByteArray("PE\0\0", 4)))
        return Kind::Unknown;
    switch (byte(pe, 4) | byte(pe, 5) << 8) {
    case 0x014C: // i386
        return Kind::Windows32;
    case 0x8664: // x64
    case 0xAA64: // ARM64
        return Kind::Windows64;
    default:
        return Kind::Unknown;
    }
}

} // namespace SenderProgram
