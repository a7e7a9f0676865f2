// SPDX-License-Identifier: Apache-2.0
#pragma once

// The preview plug-in's own factory ID; the bundle description names the same one.
#define QUILLANE_PREVIEW_FACTORY_ID "8E6F3C52-2B1D-4A57-9C0E-5D41B7A2F913"
