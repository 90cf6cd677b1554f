#pragma once
// A guard for a run on the calling thread alone whose accesses
// ThreadSanitizer need not record: a reference result computed at one
// thread, which the same test then compares with a run on many threads. At
// one thread the engine runs every task on the calling thread, so there is
// no second thread the sanitizer could find racing with it, and the Release
// and AddressSanitizer runs already check the same code's values and memory.
// Recording its accesses took about half of the sanitizer's time in tests
// that compare one thread with eight; the run itself and its result stay.
// Outside the ThreadSanitizer build the guard does nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace testsupport {

class CUnrecordedSingleThreadRun
{
public:
    // active: false leaves the sanitizer recording (a run on more threads).
    explicit CUnrecordedSingleThreadRun(bool active)
        : m_bActive(active)
    {
#if defined(__SANITIZE_THREAD__)
        if (m_bActive)
            __tsan_ignore_thread_begin();
#endif
    }
    ~CUnrecordedSingleThreadRun()
    {
#if defined(__SANITIZE_THREAD__)
        if (m_bActive)
            __tsan_ignore_thread_end();
#endif
    }
    CUnrecordedSingleThreadRun(const CUnrecordedSingleThreadRun &) = delete;
    CUnrecordedSingleThreadRun &operator=(const CUnrecordedSingleThreadRun &) = delete;

private:
    bool m_bActive;
};

} // namespace testsupport
