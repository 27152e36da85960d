// What a show holds while it runs: the display window on top, the info panel beside it, the
// OpenGL context and the texture pool's names. end() releases all of it, whatever ended the
// show; no other code releases them.
#pragma once

#include "app/ProgramState.h"
#include "render/CGL.h"

class QWindow;
struct AppSettings;
struct TexturePool;

class ShowStage {
public:
    ShowStage(QWindow& window, TexturePool& pool, const AppSettings& settings);
    ~ShowStage();
    ShowStage(const ShowStage&) = delete;
    ShowStage& operator=(const ShowStage&) = delete;

    // Raises the window to the top where it is, without taking the focus from the user, and
    // then shows the panel (which becomes the window's transient). Then makes the context
    // on the window. False when no context can be made.
    bool open();
    // The context a show draws with; valid only between open() and end().
    CGL& gl() { return gl_; }
    void swapBuffers() { gl_.swapBuffers(); }
    // Releases the textures and the context, and hides the window and the panel. First an
    // empty frame replaces the last picture, so that no picture is left over for the next
    // show. After the display is lost nothing is sent to it: the texture names and the
    // context are only forgotten. Does nothing when nothing is held, so it is safe to call
    // again.
    void end(ShowEnd how);

private:
    bool holdsAnything() const;

    QWindow& window_;
    TexturePool& pool_;
    const AppSettings& settings_;
    CGL gl_;
};
