// Message boxes: modal notices with an OK button, Yes/No questions, and notices that leave
// the program running. Tests replace the presenter to see what would be shown and to answer
// questions. A box shown while a window of ours stays on top (a running show) stays on top
// too, or it would hide under it.
#pragma once

#include <functional>
#include <string>

namespace messages {

// Shows `text` with an OK button and returns when the user has closed it.
void showMessage(const std::string& text);
// Shows `text` with an OK button above every window and returns at once, so that a running
// show goes on while it is open. Through the presenter's `show` when one is installed.
void notify(const std::string& text);
// A notice of `text` from `notify` is still open on the screen (never with a presenter).
bool isNoticeOpen(const std::string& text);
// Asks `text` with Yes and No buttons under `caption`; true on Yes.
bool askYesNo(const std::string& text, const std::string& caption);

struct Presenter {
    std::function<void(const std::string& text)> show;
    std::function<bool(const std::string& text, const std::string& caption)> ask;
};
// Caption of the notices: the program's title.
void setTitle(const std::string& title);

// Installs a presenter in place of the real boxes; an empty one restores them.
void setPresenter(Presenter presenter);

// For a program that is ending: closes the open boxes (a question counts as answered No)
// and makes every later notice and question return at once. Code that waits on a box can
// then finish, even before the event loop runs. Open notices from `notify` are closed too;
// they are also closed when the event loop ends.
void withdrawAll();

} // namespace messages
