// A watcher of the render passes: told when each named pass and step begins and ends. The
// program runs without one; the frame benchmark times the passes with one and tests trace them.
#pragma once

class render_probe {
 public:
  virtual void begin(const char* name) = 0;
  virtual void end(const char* name) = 0;

 protected:
  ~render_probe() = default;
};

// Tells the probe, when there is one, of the scope's begin and end.
class probe_scope {
 public:
  probe_scope(render_probe* p, const char* name) : probe_(p), name_(name) {
    if (probe_) probe_->begin(name_);
  }
  ~probe_scope() {
    if (probe_) probe_->end(name_);
  }
  probe_scope(const probe_scope&) = delete;
  probe_scope& operator=(const probe_scope&) = delete;

 private:
  render_probe* probe_;
  const char* name_;
};
