// SPDX-License-Identifier: Apache-2.0
#pragma once

// The importer's own factory ID; the bundle description names the same one.
#define QUILLANE_IMPORTER_FACTORY_ID "3B9A7E14-6C2F-4D08-A1B5-92E4C0F7D6A8"
