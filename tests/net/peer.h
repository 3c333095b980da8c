// A second program on this machine for the session tests: tests/support's peer program started
// as a child with pipes, its lines read as they come while the caller keeps its own frames
// running.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace net_test {

class peer {
 public:
  peer() {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::execl(KS_PEER_PROGRAM, KS_PEER_PROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
  }
  ~peer() {
    if (pid_ <= 0) return;
    say("quit");
    ::close(in_);
    // It ends its program once the script ends; the wait is for that process alone.
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ::close(out_);
        return;
      }
      read_lines(10);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(out_);
  }
  peer(const peer&) = delete;
  peer& operator=(const peer&) = delete;

  void say(const std::string& line) {
    const std::string text = line + "\n";
    if (in_ >= 0) (void)!::write(in_, text.data(), text.size());
  }
  // Takes the lines that arrived, waiting up to `timeout_ms` for some.
  void read_lines(int timeout_ms = 0) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return;
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t end = pending_.find('\n'); end != std::string::npos;
         end = pending_.find('\n')) {
      lines.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }
  int count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // The first line from `from` on that begins with `start`, or "".
  std::string find(const std::string& start, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return lines[i];
    return "";
  }

  std::vector<std::string> lines;

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};

// Turns the peers (and `frame`, the caller's own frame, when set) over until `done` holds; at
// most `rounds` rounds.
inline bool until(const std::vector<peer*>& peers, const std::function<void()>& frame,
                  const std::function<bool()>& done, int rounds = 10000) {
  for (int i = 0; i < rounds; ++i) {
    if (frame) frame();
    for (peer* p : peers) p->read_lines(frame ? 0 : 5);
    if (done()) return true;
  }
  return false;
}

// Says a line to the peer and turns everything over until it has done it; the lines it printed
// for it, its answer, are returned.
inline std::vector<std::string> ask(peer& p, const std::vector<peer*>& peers,
                                    const std::function<void()>& frame, const std::string& line) {
  const std::size_t before = p.lines.size();
  const int done_before = p.count("done");
  p.say(line);
  until(peers, frame, [&] { return p.count("done") > done_before; });
  std::vector<std::string> answer;
  for (std::size_t i = before; i < p.lines.size(); ++i)
    if (p.lines[i] != "done" && p.lines[i].rfind("got ", 0) != 0) answer.push_back(p.lines[i]);
  return answer;
}

}  // namespace net_test
