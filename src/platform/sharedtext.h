#pragma once
// A text that one thread writes while another reads it: every read returns a whole copy, never a
// text half overwritten.
#include <QString>
#include <mutex>

class SharedText
{
public:
    SharedText() = default;
    explicit SharedText(QString initial) : m_text(std::move(initial)) {}
    SharedText(const SharedText &) = delete;
    SharedText &operator=(const SharedText &) = delete;

    QString get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    void set(const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
    }
    operator QString() const { return get(); }
    SharedText &operator=(const QString &text)
    {
        set(text);
        return *this;
    }

private:
    mutable std::mutex m_mutex;
    QString m_text;
};
