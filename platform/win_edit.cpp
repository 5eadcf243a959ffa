// The edit field arrives with the dialog support.
void platform_register_edit_class() {}
