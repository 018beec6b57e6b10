#pragma once
// INI files, as the configuration file and the program files (*.time) are kept: a line "[Name]"
// opens a section, a line "Key=Value" gives a value; section and key names are compared as their
// UTF-8 bytes without regard to the case of the letters A-Z; a line starting with ";" or "#" is a
// comment. Two classes:
//
//   TIniFile     reads a file once and answers questions about it (nothing is written);
//   TMemIniFile  also changes values in memory and writes the whole file on UpdateFile().
//
// Values: texts as they stand after the "=" (blanks around them dropped); integers in decimal
// (anything else reads as the caller's default); Booleans written "1"/"0" and true when the
// first character is "1"; floating point in the general form with "." whatever the locale.
// A section given twice is one section, and of a key given twice the first counts (a write
// changes that one). Keys after a "[" line without "]" are in no section up to the next header.
// Texts are UTF-8; a value that is not valid UTF-8 reads as Latin-1, as an editor that writes
// Latin-1 meant it.
//
// Every read is answered by SimpleIni, which reads the text as it stands (after a change, as it
// would be written). The file belongs to the operator and other tools as much as to this
// program, so a write changes nothing it was not asked to: the file is also kept as its lines,
// byte for byte, told apart by SimpleIni's rules (inilines.h). A write replaces only the value in
// the line of the entry that a read returns (the key's spelling and the blanks around "=" stay),
// and only when the value there does not already read as the one written (a float written back
// as it was read keeps its "8.5663516E-8", a Latin-1 text its bytes); a changed value is UTF-8.
// A new key goes after the last key of its section, a new section to the end of the file, on
// lines with the file's line end. Comments, lines that are no entry, the signature and the line
// ends stay. Erasing a section takes out its header and key lines; when it is written again, it
// stands where it stood and its keys keep their lines, so a section erased and rewritten with the
// same values leaves the file as it was. The file is replaced atomically: a new file next to it,
// renamed over the old one once it is complete.
#include <QString>
#include <memory>

class TIniFile
{
public:
    // Reads the file if it exists. A missing file reads as empty. A file that exists but cannot
    // be read (no permission, a folder, a pipe or a device, larger than MaxFileBytes, NUL bytes
    // in it) also reads as empty, and LoadError() tells why. Reading never waits for a writer.
    explicit TIniFile(const QString &fileName);
    virtual ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    static constexpr qint64 MaxFileBytes = qint64{32} * 1024 * 1024;

    QString FileName() const;
    // Empty when the file was read or did not exist.
    QString LoadError() const;

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // A missing or empty value gives def.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    double ReadFloat(const QString &section, const QString &key, double def) const;

protected:
    struct Data;
    std::unique_ptr<Data> d;
};

class TMemIniFile : public TIniFile
{
public:
    explicit TMemIniFile(const QString &fileName);

    // A line break in a value would start a new line of the file: it is written as a blank.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    // General form, up to 15 significant digits, "." as the decimal separator.
    void WriteFloat(const QString &section, const QString &key, double value);
    // Removes the section's header and all its keys; comments and other lines in it stay.
    void EraseSection(const QString &section);

    // Writes the whole content to the file. False when it could not be written, and ErrorText()
    // says why; the file on disk is then unchanged. An existing file that could not be read is
    // never overwritten (its content would be lost).
    bool UpdateFile();
    QString ErrorText() const;
};
