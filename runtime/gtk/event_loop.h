// The event loop on GLib's default main context, run by the thread that
// creates it. Work posted from any thread waits in a FIFO queue; each post
// also adds one idle source to the main context that runs the queue's next
// task, so a task that iterates the context itself does not hold up the
// tasks posted after it. When the loop has ended, queued tasks are dropped
// unrun and later posts are refused.
#pragma once

#include <glib.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/core/event_loop.h"

namespace runtime::gtk {

// The queue of work for the loop thread; shared with whatever must post work
// (replies of page calls from worker threads).
class LoopQueue : public std::enable_shared_from_this<LoopQueue> {
 public:
  LoopQueue();

  bool post(core::EventLoop::Task task);
  bool is_loop_thread() const { return std::this_thread::get_id() == thread_; }
  // Refuses further posts and drops what is queued.
  void close();

 private:
  static gboolean run_next(gpointer data);

  const std::thread::id thread_;
  std::mutex mutex_;
  std::deque<core::EventLoop::Task> tasks_;
  bool closed_ = false;
};

class GtkEventLoop : public core::EventLoop {
 public:
  GtkEventLoop();
  ~GtkEventLoop() override;
  GtkEventLoop(const GtkEventLoop&) = delete;
  GtkEventLoop& operator=(const GtkEventLoop&) = delete;

  const std::shared_ptr<LoopQueue>& queue() const { return queue_; }

  bool post(Task task) override { return queue_->post(std::move(task)); }
  bool is_loop_thread() const override { return queue_->is_loop_thread(); }
  int run() override;
  void stop(int code) override;

 private:
  std::shared_ptr<LoopQueue> queue_;
  GMainLoop* loop_;
  std::optional<int> stop_code_;
};

}  // namespace runtime::gtk
