#pragma once

// The layers of a PSD file that opening it would give the document, counted from the file's
// layer records alone (nothing is decoded): the records that hold pixels, group records not
// counted, at most DOCUMENT_MAX_LAYERS; 1 for a file without layer records (its merged image).
// A file damaged past its layer count gives that count (at most 20), an upper bound. -1 when the
// file is no PSD (or cannot be read).
int psd_kept_layer_count(const char* path);
