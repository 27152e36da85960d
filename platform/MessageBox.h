// Modal message boxes: notices with an OK button and Yes/No questions. Tests replace the
// presenter to see what would be shown and to answer questions.
#pragma once

#include <functional>
#include <string>

namespace messages {

// Shows `text` with an OK button and returns when the user has closed it.
void showMessage(const std::string& text);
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

// For a program that is ending: closes the open boxes (a question as if answered No) and
// makes every later notice and question return at once, so that code waiting on a box
// gets to its way out even before the event loop runs.
void withdrawAll();

} // namespace messages
