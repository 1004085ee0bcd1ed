// The event loop a backend provides: work posted from any thread runs on the
// loop thread, in the order posted.
#pragma once

#include <functional>

namespace runtime::core {

class EventLoop {
 public:
  using Task = std::function<void()>;

  virtual ~EventLoop() = default;

  // Queues a task; callable from any thread. Gives false when the loop can no
  // longer take work (the task is then dropped without running).
  virtual bool post(Task task) = 0;

  // True on the thread that runs (or will run) the loop. Callable from any thread.
  virtual bool is_loop_thread() const = 0;

  // Runs the loop on the calling thread, the loop thread, until stop(); gives
  // the code passed to stop().
  virtual int run() = 0;

  // Makes run() return `code` once the current task has finished. Loop thread only.
  virtual void stop(int code) = 0;
};

}  // namespace runtime::core
