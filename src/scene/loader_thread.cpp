// The scene's worker threads and the work they hand back to the main thread.
#include "scene/loader_thread.h"

#include <system_error>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"

namespace {

// Static initialisation runs on the thread that runs main.
const std::thread::id main_thread = std::this_thread::get_id();

// Lives on the waiting thread's stack and the queue holds only its address, so nothing may touch
// it once done is set and tasks_lock is released.
struct handed_back {
  const std::function<void()>* task = nullptr;
  bool done = false;
};
std::mutex tasks_lock;
std::condition_variable tasks_done;
std::vector<handed_back*> tasks;

}  // namespace

loader_thread::loader_thread(std::function<void()> job) : job_(std::move(job)) {
  // Without a device this is true and context_ stays null, so run() does the job with no context.
  const bool context_ready =
      !app.device || app.device->create_loader_context(&context_) == platform::os::s_ok;
  if (!context_ready) context_ = nullptr;
  if (context_ready) {
    try {
      thread_ = std::thread([this] { run(); });
      return;
    } catch (const std::system_error&) {
    }
  }
  app.log("Loader thread could not start: the load runs on the main thread");
  job_();
  done_ = true;
}

loader_thread::~loader_thread() {
  // The join serves no handed-back tasks: on the main thread it would never end while the job
  // waits in run_on_main_thread.
  if (thread_.joinable()) thread_.join();
  delete context_;
}

bool loader_thread::wait_for(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(lock_);
  // The predicate also covers a job that ended before this call, whose notification has already
  // passed.
  return ended_.wait_for(lock, time, [this] { return done_; });
}

void loader_thread::run() {
  if (!context_) {
    job_();
  } else if (context_->make_current()) {
    job_();
    context_->finish();
  } else {
    app.log("Loader context could not be made current");
  }
  std::lock_guard<std::mutex> guard(lock_);
  done_ = true;
  ended_.notify_all();
}

bool on_main_thread() {
  return std::this_thread::get_id() == main_thread;
}

void run_on_main_thread(const std::function<void()>& task) {
  if (on_main_thread()) {
    task();
    return;
  }
  handed_back mine{&task};
  std::unique_lock<std::mutex> lock(tasks_lock);
  tasks.push_back(&mine);
  tasks_done.wait(lock, [&] { return mine.done; });
}

void run_main_thread_tasks() {
  std::vector<handed_back*> now;
  {
    std::lock_guard<std::mutex> guard(tasks_lock);
    if (tasks.empty()) return;
    // Emptying the queue here lets the tasks run without the lock; work queued meanwhile waits for
    // the next call.
    now.swap(tasks);
  }
  for (handed_back* t : now) (*t->task)();
  {
    std::lock_guard<std::mutex> guard(tasks_lock);
    // Waiters are released together, after the last task of the batch.
    for (handed_back* t : now) t->done = true;
  }
  tasks_done.notify_all();
}
