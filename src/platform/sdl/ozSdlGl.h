// The OpenGL entry points the backend uses, looked up through SDL once a
// context exists (platform-internal). Fixed-function OpenGL 2.1 with
// framebuffer objects.
#pragma once
#include <SDL.h>
#include <SDL_opengl.h>

// One table of raw OpenGL function pointers plus flags for the optional parts. The pointers have
// no initialisers, so a plain local ozGl holds indeterminate addresses until oz_gl_load has run;
// the flags start false. Each signature must match the OpenGL function exactly, as the loader
// casts from void* and the compiler cannot check it. APIENTRY carries the calling convention,
// which matters on 32-bit Windows.
struct ozGl {
    // The loader calls this one itself, for the version and extension strings.
    const GLubyte*(APIENTRY* GetString)(GLenum);
    void(APIENTRY* GetIntegerv)(GLenum, GLint*);
    GLenum(APIENTRY* GetError)();
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* Disable)(GLenum);
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
    void(APIENTRY* ClearDepth)(GLclampd);
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* DepthMask)(GLboolean);
    void(APIENTRY* ColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
    void(APIENTRY* DepthFunc)(GLenum);
    void(APIENTRY* DepthRange)(GLclampd, GLclampd);
    void(APIENTRY* BlendFunc)(GLenum, GLenum);
    // Accepted under its EXT name too, but still required.
    void(APIENTRY* BlendEquation)(GLenum);
    void(APIENTRY* CullFace)(GLenum);
    void(APIENTRY* FrontFace)(GLenum);
    void(APIENTRY* ShadeModel)(GLenum);
    void(APIENTRY* MatrixMode)(GLenum);
    void(APIENTRY* LoadMatrixf)(const GLfloat*);
    void(APIENTRY* LoadIdentity)();
    void(APIENTRY* Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(APIENTRY* EnableClientState)(GLenum);
    void(APIENTRY* DisableClientState)(GLenum);
    // With a buffer object bound to GL_ARRAY_BUFFER the last argument is a byte offset into it;
    // otherwise it is an address in client memory. The colour and texture coordinate pointers work
    // the same way.
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const GLvoid*);
    void(APIENTRY* ColorPointer)(GLint, GLenum, GLsizei, const GLvoid*);
    void(APIENTRY* TexCoordPointer)(GLint, GLenum, GLsizei, const GLvoid*);
    void(APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
    void(APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const GLvoid*);
    void(APIENTRY* Flush)();
    void(APIENTRY* Color4ub)(GLubyte, GLubyte, GLubyte, GLubyte);
    void(APIENTRY* TexCoord2f)(GLfloat, GLfloat);
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* TexEnvi)(GLenum, GLenum, GLint);
    void(APIENTRY* Fogi)(GLenum, GLint);
    void(APIENTRY* Fogf)(GLenum, GLfloat);
    void(APIENTRY* Fogfv)(GLenum, const GLfloat*);
    void(APIENTRY* Hint)(GLenum, GLenum);
    void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*);
    void(APIENTRY* ReadBuffer)(GLenum);
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    void(APIENTRY* Finish)();
    void(APIENTRY* Begin)(GLenum);
    void(APIENTRY* End)();
    void(APIENTRY* Vertex2f)(GLfloat, GLfloat);
    // From here to RenderbufferStorage the functions may come from the EXT names, and loading
    // fails without them.
    void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* BindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    GLenum(APIENTRY* CheckFramebufferStatus)(GLenum);
    void(APIENTRY* GenRenderbuffers)(GLsizei, GLuint*);
    void(APIENTRY* DeleteRenderbuffers)(GLsizei, const GLuint*);
    void(APIENTRY* BindRenderbuffer)(GLenum, GLuint);
    void(APIENTRY* RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    // Null when has_blit is false.
    void(APIENTRY* BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
    // Test has_buffers before using any of these five; single slots may be filled although the
    // group is incomplete.
    void(APIENTRY* GenBuffers)(GLsizei, GLuint*);
    void(APIENTRY* DeleteBuffers)(GLsizei, const GLuint*);
    void(APIENTRY* BindBuffer)(GLenum, GLuint);
    void(APIENTRY* BufferData)(GLenum, GLsizeiptr, const GLvoid*, GLenum);
    void(APIENTRY* BufferSubData)(GLenum, GLintptr, GLsizeiptr, const GLvoid*);
    // Covered by has_queries as a group, in the same way.
    void(APIENTRY* GenQueries)(GLsizei, GLuint*);
    void(APIENTRY* DeleteQueries)(GLsizei, const GLuint*);
    void(APIENTRY* BeginQuery)(GLenum, GLuint);
    void(APIENTRY* EndQuery)(GLenum);
    void(APIENTRY* GetQueryObjectuiv)(GLuint, GLenum, GLuint*);
    // Test has_sync and not the pointers: the addresses may be present although the context does
    // not offer fences, and DeleteSync is not even looked up when an earlier one is missing.
    GLsync(APIENTRY* FenceSync)(GLenum, GLbitfield);
    // The last argument is a timeout in nanoseconds.
    GLenum(APIENTRY* ClientWaitSync)(GLsync, GLbitfield, GLuint64);
    void(APIENTRY* DeleteSync)(GLsync);

    // Decided after the version check, so it stays at its former value when loading fails.
    bool has_bgra = false;         // colour arrays in B, G, R, A byte order
    bool has_depth_clamp = false;  // no near/far clipping for screen vertices
    // Follows from the lookup alone; neither version nor extension list is consulted.
    bool has_blit = false;
    bool has_buffers = false;      // vertex buffer objects
    bool has_queries = false;      // occlusion queries (the draw counter)
    bool has_sync = false;         // fences: how far the driver has drawn
};

// Looks every entry point up with a context current; false when one that
// the drawing cannot do without is missing (the table is then unusable).
bool oz_gl_load(ozGl* gl);
