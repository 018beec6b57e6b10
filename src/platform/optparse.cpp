/*
 * Finds options in a saved argument list by scanning it from the end, so the last occurrence wins.
 * It tries the one-letter name first and the long name only if the letter occurs nowhere.
 */
#include "platform/optparse.h"

CmdLineOptions::CmdLineOptions(QStringList args, QChar optionChar)
    : m_args(std::move(args)), m_optChar(optionChar)
{}

CmdLineOptions::Found CmdLineOptions::find(const QString &name) const
{
    // Scanning backwards means the first match found is the last one given.
    for (qsizetype i = m_args.size() - 1; i >= 0; --i) {
        const QString &arg = m_args.at(i);
        if (arg.size() < 2 || arg.at(0) != m_optChar)
            continue;
        if (arg.at(1) == m_optChar) {
            const QString body = arg.mid(2);
            const qsizetype eq = body.indexOf('=');
            // The long form compares only the text before the first "=", so "//port" and "//port="
            // both match "port". Only the second one carries a value, and that value is empty.
            if ((eq < 0 ? body : body.left(eq)) == name)
                return {true, eq < 0 ? QString() : body.mid(eq + 1)};
        } else if (arg.mid(1) == name) {
            QString value;
            // A following argument that begins with the option character is another option, not
            // this option's value.
            if (i + 1 < m_args.size() && !m_args.at(i + 1).startsWith(m_optChar))
                value = m_args.at(i + 1);
            return {true, value};
        }
    }
    return {};
}

CmdLineOptions::Found CmdLineOptions::findEither(QChar letter, const QString &longName) const
{
    // Given {"/p","9600","//port=4800"}, the letter "p" matches "/p" with value "9600", so the
    // later "//port" is never looked at.
    Found f = find(QString(letter));
    if (!f.present && !longName.isEmpty())
        f = find(longName);
    return f;
}

bool CmdLineOptions::HasOption(QChar letter, const QString &longName) const
{
    return findEither(letter, longName).present;
}

QString CmdLineOptions::GetOptionValue(QChar letter, const QString &longName) const
{
    return findEither(letter, longName).value;
}
