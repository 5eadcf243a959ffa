#pragma once
#include "panels/fill/fill_texture_page.h"

// Item 0: fills the selection (or the whole layer) with the foreground colour or the chosen
// texture at a click.
class mox_paint_fill_enum0 : public mox_paint_fill_texture_page<mox_paint_fill_page> {
public:
    using mox_paint_fill_texture_page::mox_paint_fill_texture_page;
    ~mox_paint_fill_enum0() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;

private:
    void clear();
};
