// The scene's worker threads: a job on a thread of its own with a device context of its own,
// and the work such a thread hands back to the main thread, which alone draws and changes the
// world the frames run over.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::gfx {
class loader_context;
}

// The job on its own thread; with a device the thread gets a device context of its own. Without
// a thread or a context the job runs at once, on the constructing thread. Destroying the object
// waits for the job.
class loader_thread {
 public:
  explicit loader_thread(std::function<void()> job);
  ~loader_thread();
  loader_thread(const loader_thread&) = delete;
  loader_thread& operator=(const loader_thread&) = delete;

  // True when the job ended within the time.
  bool wait_for(std::chrono::milliseconds time);

 private:
  void run();

  std::function<void()> job_;
  platform::gfx::loader_context* context_ = nullptr;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;
};

bool on_main_thread();
// Runs the task on the main thread: at once there, else at the main thread's next service of
// the handed-back work, waiting for it.
void run_on_main_thread(const std::function<void()>& task);
// The main thread runs what other threads handed back (once a frame and while it waits).
void run_main_thread_tasks();
