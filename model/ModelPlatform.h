#pragma once

class PlatformServices;

// The platform services the content model asks about files: the installed ones, or, before the
// shell (or a test) installs any, the Linux services, so that a reader never meets a null.
PlatformServices& ModelPlatform();
