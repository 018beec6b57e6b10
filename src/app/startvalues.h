#pragma once
// The way back to the start for a group of shared variables. A TStartValues made beside the
// variables' definitions, as a static object of the same file, takes the values they hold when it
// is made, which are those their definitions give; Restore gives them back. So each start value
// is written once, in its variable's definition, and the start-up and the tests' reset take it
// from there. Restore while no other thread uses the variables.
#include "platform/sharedtext.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

class TStartValues
{
public:
    template <class... Var>
    explicit TStartValues(Var &...vars)
    {
        (Keep(vars), ...);
    }
    TStartValues(const TStartValues &) = delete;
    TStartValues &operator=(const TStartValues &) = delete;

    void Restore() const
    {
        for (const auto &restore : m_restore)
            restore();
    }

private:
    template <class T>
    void Keep(std::atomic<T> &var)
    {
        m_restore.push_back([&var, start = var.load()] { var = start; });
    }
    void Keep(SharedText &var)
    {
        m_restore.push_back([&var, start = var.get()] { var.set(start); });
    }
    template <class T, std::size_t N>
    void Keep(std::array<T, N> &vars)
    {
        for (T &var : vars)
            Keep(var);
    }
    template <class T>
    void Keep(T &var)
    {
        m_restore.push_back([&var, start = var] { var = start; });
    }

    std::vector<std::function<void()>> m_restore;
};
