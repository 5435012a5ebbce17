// Marks what the wizard library exports; everything else stays inside it.
#pragma once

#include <QtGlobal>

#if defined(WIZARD_LIBRARY)
#define WIZARD_API Q_DECL_EXPORT
#else
#define WIZARD_API Q_DECL_IMPORT
#endif
