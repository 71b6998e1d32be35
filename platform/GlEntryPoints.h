// Every GL entry point past GL 1.1 that the plugin calls, which GLEW loads:
// X(name) once each, in alphabetical order. The loader requires each of them,
// and the test command checks that the list is exactly what the plugin's
// compiled code calls.
#pragma once

#define QG_GL_ENTRY_POINTS(X) \
    X(glActiveTexture) \
    X(glAttachShader) \
    X(glBeginQuery) \
    X(glBindBuffer) \
    X(glBindFramebuffer) \
    X(glBindSampler) \
    X(glBindVertexArray) \
    X(glBlendEquationSeparate) \
    X(glBlendFuncSeparate) \
    X(glBlitFramebuffer) \
    X(glBufferData) \
    X(glCheckFramebufferStatus) \
    X(glClearBufferfv) \
    X(glColorMaski) \
    X(glCompileShader) \
    X(glCreateProgram) \
    X(glCreateShader) \
    X(glDeleteBuffers) \
    X(glDeleteFramebuffers) \
    X(glDeleteProgram) \
    X(glDeleteQueries) \
    X(glDeleteRenderbuffers) \
    X(glDeleteSamplers) \
    X(glDeleteShader) \
    X(glDeleteVertexArrays) \
    X(glDetachShader) \
    X(glDrawArraysInstanced) \
    X(glDrawBuffers) \
    X(glEnableVertexAttribArray) \
    X(glEndQuery) \
    X(glFramebufferTexture) \
    X(glFramebufferTexture2D) \
    X(glGenBuffers) \
    X(glGenFramebuffers) \
    X(glGenQueries) \
    X(glGenSamplers) \
    X(glGenVertexArrays) \
    X(glGetFramebufferAttachmentParameteriv) \
    X(glGetProgramInfoLog) \
    X(glGetProgramiv) \
    X(glGetQueryObjectui64v) \
    X(glGetQueryObjectuiv) \
    X(glGetQueryiv) \
    X(glGetSamplerParameterIuiv) \
    X(glGetShaderInfoLog) \
    X(glGetShaderiv) \
    X(glGetStringi) \
    X(glGetUniformLocation) \
    X(glIsProgram) \
    X(glIsSampler) \
    X(glLinkProgram) \
    X(glQueryCounter) \
    X(glSamplerParameterIuiv) \
    X(glShaderSource) \
    X(glTransformFeedbackVaryings) \
    X(glUniform1f) \
    X(glUniform1i) \
    X(glUniform2f) \
    X(glUniform2fv) \
    X(glUniform3f) \
    X(glUniform4f) \
    X(glUseProgram) \
    X(glVertexAttribPointer)
