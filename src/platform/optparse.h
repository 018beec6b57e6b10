#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// Command-line options with one option character (normally "/"):
//   /p 9600  /port 9600   short form, the value is the next argument unless that begins with "/"
//   //p=9600 //port=9600  long form, the value follows the first "="
// Names are case-sensitive, the last occurrence counts, and the letter is looked for before the
// long name (the long name only when the letter occurs nowhere).
class CmdLineOptions
{
public:
    explicit CmdLineOptions(QStringList args, QChar optionChar = QChar('/'));

    bool HasOption(QChar letter, const QString &longName) const;
    QString GetOptionValue(QChar letter, const QString &longName) const;

private:
    struct Found {
        bool present = false;
        QString value;
    };
    Found find(const QString &name) const;
    Found findEither(QChar letter, const QString &longName) const;

    QStringList m_args;
    QChar m_optChar;
};
