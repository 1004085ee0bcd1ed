/*
 * Implements the GLib-backed loop: posted tasks queue under a mutex, and each post adds an idle
 * source that runs one task.
 */
#include "runtime/gtk/event_loop.h"

#include <utility>

namespace runtime::gtk {

LoopQueue::LoopQueue() : thread_(std::this_thread::get_id()) {}

bool LoopQueue::post(core::EventLoop::Task task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
  }
  // The source keeps the queue alive until it has run.
  auto* self = new std::shared_ptr<LoopQueue>(shared_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, &LoopQueue::run_next, self,
                  [](gpointer data) { delete static_cast<std::shared_ptr<LoopQueue>*>(data); });
  return true;
}

gboolean LoopQueue::run_next(gpointer data) {
  LoopQueue& queue = **static_cast<std::shared_ptr<LoopQueue>*>(data);
  core::EventLoop::Task task;
  {
    std::lock_guard lock(queue.mutex_);
    // Empty once close has dropped the queue; the source is removed all the same.
    if (queue.tasks_.empty()) return G_SOURCE_REMOVE;
    task = std::move(queue.tasks_.front());
    queue.tasks_.pop_front();
  }
  // Run outside the lock so the task may post further work.
  task();
  return G_SOURCE_REMOVE;
}

void LoopQueue::close() {
  // The dropped tasks are destroyed when this function returns, after the lock has been released.
  std::deque<core::EventLoop::Task> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }
}

GtkEventLoop::GtkEventLoop()
    : queue_(std::make_shared<LoopQueue>()), loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkEventLoop::~GtkEventLoop() {
  queue_->close();
  g_main_loop_unref(loop_);
}

int GtkEventLoop::run() {
  // A stop requested before run skips the loop entirely.
  if (!stop_code_) g_main_loop_run(loop_);
  queue_->close();
  return stop_code_.value_or(0);
}

void GtkEventLoop::stop(int code) {
  // The first stop code wins; quit is still requested on every call.
  if (!stop_code_) stop_code_ = code;
  g_main_loop_quit(loop_);
}

}  // namespace runtime::gtk
