// Scripted message boxes for tests: each expected box names its text and the answer to give. While in scope every
// box is recorded; a box not expected (or with other text) fails the test, and expected boxes never shown fail it
// when the scope ends.
#pragma once

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace korvane::ui::testing {

class ScriptedBoxes : public BoxPresenter {
 public:
  struct Shown {
    std::string text;
    UINT type;
    int answer;
    std::string caption;
  };

  ScriptedBoxes() : previous_(SetBoxPresenter(this)) {}
  ~ScriptedBoxes() override {
    SetBoxPresenter(previous_);
    for (const Expected& e : expected_) ADD_FAILURE() << "expected box never shown: \"" << e.text << "\"";
  }
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  // The next box must show `text` (exactly) and is answered with `answer`.
  ScriptedBoxes& expect(std::string text, int answer = IDOK) {
    expected_.push_back(Expected{std::move(text), answer});
    return *this;
  }

  int show(const BoxRequest& request) override {
    int answer = IDCANCEL;
    if (expected_.empty()) {
      ADD_FAILURE() << "unexpected box: \"" << request.text << "\"";
    } else {
      EXPECT_EQ(expected_.front().text, request.text) << "box text";
      answer = expected_.front().answer;
      expected_.pop_front();
    }
    shown_.push_back(Shown{request.text, request.type, answer, request.caption});
    return answer;
  }

  const std::vector<Shown>& shown() const { return shown_; }
  size_t pending() const { return expected_.size(); }

 private:
  struct Expected {
    std::string text;
    int answer;
  };
  BoxPresenter* previous_;
  std::deque<Expected> expected_;
  std::vector<Shown> shown_;
};

}  // namespace korvane::ui::testing
