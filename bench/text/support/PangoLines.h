#pragma once
// The text benchmarks' anchor: Pango laying out text in DejaVu Sans at a
// pixel size and a width, broken at words (pangocairo over the same
// installed font file the engines read).

#include <pango/pangocairo.h>

#include <string>

namespace coreplayer::bench {

class PangoLines {
public:
    PangoLines(int widthPixels, int sizePixels, bool kerning)
    {
        m_context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        m_layout = pango_layout_new(m_context);
        PangoFontDescription* face = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(face, sizePixels * PANGO_SCALE);
        pango_layout_set_font_description(m_layout, face);
        pango_font_description_free(face);
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_font_features_new(kerning ? "kern 1" : "kern 0"));
        pango_layout_set_attributes(m_layout, attributes);
        pango_attr_list_unref(attributes);
        pango_layout_set_width(m_layout, widthPixels * PANGO_SCALE);
        pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD);
    }
    ~PangoLines()
    {
        g_object_unref(m_layout);
        g_object_unref(m_context);
    }
    PangoLines(const PangoLines&) = delete;
    PangoLines& operator=(const PangoLines&) = delete;

    // The number of lines of 'text' (Pango has no incremental layout: every
    // call lays the whole text out).
    int lines(const std::string& text)
    {
        pango_layout_set_text(m_layout, text.data(), int(text.size()));
        return pango_layout_get_line_count(m_layout);
    }

private:
    PangoContext* m_context;
    PangoLayout* m_layout;
};

} // namespace coreplayer::bench
