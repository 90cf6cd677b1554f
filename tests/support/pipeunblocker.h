#pragma once
// Opens the write end of named pipes after two seconds, so that code under
// test that opened one of them for reading (and would wait for a writer for
// ever) fails its test instead of hanging it: Used() tells.

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport
{
class CPipeUnblocker
{
public:
    explicit CPipeUnblocker(QStringList pipes)
        : m_thread([pipes = std::move(pipes), this] {
              for (int i = 0; i < 40 && !m_done.load(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (m_done.load())
                  return;
              m_used = true;
              for (const QString &pipe : pipes) {
                  const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
                  if (fd >= 0) {
                      (void)!::write(fd, "x", 1);
                      ::close(fd);
                  }
              }
          })
    {
    }
    ~CPipeUnblocker()
    {
        m_done = true;
        m_thread.join();
    }
    // True once it had to open the pipes: something waited on one.
    bool Used() const { return m_used.load(); }
    CPipeUnblocker(const CPipeUnblocker &) = delete;
    CPipeUnblocker &operator=(const CPipeUnblocker &) = delete;

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_used{false};
    std::thread m_thread;
};
} // namespace testsupport
