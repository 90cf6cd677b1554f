#pragma once
// Another thread's engine operation, as a test needs one: a thread that holds
// the engine lock from construction until Release(), or until a minute has
// gone (then whatever the test ran meanwhile waited for it, which GaveUp()
// tells). For work that must run beside an operation instead of waiting for
// it.

#include "engine/core/kernelthreads.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

class CEngineHeldElsewhere
{
public:
    CEngineHeldElsewhere()
    {
        std::promise<void> holding;
        std::future<void> held = holding.get_future();
        m_Thread = std::thread([this, holding = std::move(holding)]() mutable {
            const CEngineLocker lock;
            holding.set_value();
            m_bGaveUp = m_Released.get_future().wait_for(std::chrono::minutes(1)) != std::future_status::ready;
        });
        held.wait();
    }
    ~CEngineHeldElsewhere() { Release(); }
    CEngineHeldElsewhere(const CEngineHeldElsewhere &) = delete;
    CEngineHeldElsewhere &operator=(const CEngineHeldElsewhere &) = delete;

    // The lock goes; true when it was still held for the test until now.
    bool Release()
    {
        if (m_Thread.joinable()) {
            m_Released.set_value();
            m_Thread.join();
        }
        return !m_bGaveUp.load();
    }

private:
    std::promise<void> m_Released;
    std::atomic<bool> m_bGaveUp{false};
    std::thread m_Thread;
};
