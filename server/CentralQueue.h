#pragma once
// The work on the central data file, done on one thread of its own, job after job in the
// order the jobs were given: the service's one connection is used by that thread alone, and
// the thread that receives and sends the messages never waits for the file.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace izorv::server {

class CentralQueue {
 public:
  // Starts the thread (now, so that no file is needed for it later).
  CentralQueue();
  // Ends the thread: the job under way ends first, jobs not yet begun are dropped.
  ~CentralQueue();
  CentralQueue(const CentralQueue&) = delete;
  CentralQueue& operator=(const CentralQueue&) = delete;

  // Gives a job to the thread; it runs after every job given before it. A job catches what
  // it throws (what it does not is logged).
  void post(std::function<void()> job);

 private:
  void run();

  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_jobs;
  bool m_ending = false;
  std::thread m_thread;  // last member, so that it starts when the rest is ready
};

}  // namespace izorv::server
