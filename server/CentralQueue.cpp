/*
 * Runs posted jobs one at a time on a worker thread started in the constructor, with one mutex
 * guarding the queue and a condition variable waking the worker.
 */
#include "server/CentralQueue.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace izorv::server {

CentralQueue::CentralQueue() : m_thread([this] { run(); }) {}

CentralQueue::~CentralQueue() {
  {
    const std::lock_guard lock(m_mutex);
    m_ending = true;
  }
  m_ready.notify_one();
  m_thread.join();
}

void CentralQueue::post(std::function<void()> job) {
  {
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_ready.notify_one();
}

void CentralQueue::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      m_ready.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
      // Ending is checked before the queue, so jobs still waiting are dropped.
      if (m_ending) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // The lock is released before the job runs, so post() never waits for a job.
    try {
      job();
    } catch (...) {
      qCWarning(lcServer) << "a job of the central data file failed with an exception it did not catch";
    }
  }
}

}  // namespace izorv::server
