// The HD renderer's shaders (GLSL 1.30). The vertex shader makes one triangle
// that covers the viewport from three attribute-less vertices. The fragment
// shader evaluates the composition rule of vdp_hd_render.cpp for the job
// pixel under each output pixel: texel fetches only, every loop bounded.
#include "runtime/machine/genesis_hd_internal.h"

#include "runtime/machine/vdp_hd.h"

// Vertex ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence clip positions (-1,-1), (3,-1) and
// (-1,3). The long edge passes through (1,1), so the triangle contains the whole -1 to 1 square
// and clipping trims the rest. Unlike two triangles forming a quad, it has no inner diagonal. The
// positions come from gl_VertexID alone, so the draw must be three vertices starting at 0, and
// needs no vertex buffer.
const char hd_vertex_source[] =
    "#version 130\n"
    "void main(){vec2 p=vec2((gl_VertexID<<1)&2,gl_VertexID&2);gl_Position=vec4(p*2.0-1.0,0.0,1.0);}\n";

// The sprite walk looks back over as many spans as a row's sprite list can
// hold (the draw declines rows with more), so it finds every pixel the
// reference finds.
static_assert(HD_LAYER_SPANS == 584, "the sprite walk's bound below");

// Each row takes five consecutive texels, g0 to g4. Ids split as id & 1023 and id >> 10, so those
// textures must be 1024 wide. Output x 5 at 1280 over 320 maps to native 1. Leftmost pixels sit in
// a pattern word's top nibble: q = 2 shifts by 20, flipped to 5 it shifts by 8. Span starts must
// ascend, or the binary search and the sprite walk's early break miss pixels. Transparent planes
// keep their priority because the shading step reads a.z and b.z. That step moves colour 5 to 69
// when dark, or 133 when light over normal; c then picks the palette column and g2.y its row.
const char hd_fragment_source[] = R"(#version 130
uniform usampler2D rows_tex;
uniform usampler2D spans_tex;
uniform usampler2D patterns_tex;
uniform usampler2D palettes_tex;
uniform usampler2D operators_tex;
uniform ivec2 native_size;
uniform ivec2 output_size;
out vec4 result;

uvec4 row_at(int id) { return texelFetch(rows_tex, ivec2(id & 1023, id >> 10), 0); }
uvec4 span_at(int id) { return texelFetch(spans_tex, ivec2(id & 1023, id >> 10), 0); }
uint pattern_at(int id) { return texelFetch(patterns_tex, ivec2(id & 1023, id >> 10), 0).r; }
uint ops_at(int id) { return texelFetch(operators_tex, ivec2(id & 1023, id >> 10), 0).r; }

// Spans of [first, first + count) whose start is at most x (starts ascend).
int upper_bound(int first, int count, uint x) {
  int lo = 0;
  int hi = count;
  for (int i = 0; i < 20 && lo < hi; ++i) {
    int mid = (lo + hi) >> 1;
    if (span_at(first + mid).x <= x) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// (colour index, opaque, priority) of span s at x; nothing is (0, 0, 0). A
// transparent plane pixel keeps its priority; a sprite pixel needs its mask
// bit.
uvec3 sample_span(uvec4 s, uint x, bool sprite) {
  uint k = x - s.x;
  if (k >= (s.z & 255u)) return uvec3(0u);
  if (sprite && ((s.w >> (16u + k)) & 1u) == 0u) return uvec3(0u);
  uint q = ((s.z >> 8) & 255u) + k;
  if ((s.z & 0x10000u) != 0u) q ^= 7u;
  if (q > 7u) return uvec3(0u);
  uint v = (pattern_at(int(s.y)) >> (28u - 4u * q)) & 15u;
  uint priority = (s.w >> 8) & 1u;
  if (v == 0u) return sprite ? uvec3(0u) : uvec3(0u, 0u, priority);
  return uvec3((s.w & 255u) + v, 1u, priority);
}

uvec3 plane(int first, int count, uint x) {
  int p = upper_bound(first, count, x);
  if (p == 0) return uvec3(0u);
  return sample_span(span_at(first + p - 1), x, false);
}

// Back from the last span starting at or before x over those starting at
// most 7 pixels before it: the first opaque pixel that a span owns.
uvec3 sprite(int first, int count, uint x) {
  int p = upper_bound(first, count, x);
  for (int i = 0; i < 584 && p > 0; ++i) {
    p -= 1;
    uvec4 s = span_at(first + p);
    if (x - s.x > 7u) break;
    uvec3 r = sample_span(s, x, true);
    if (r.y != 0u) return r;
  }
  return uvec3(0u);
}

void main() {
  ivec2 o = ivec2(gl_FragCoord.xy);
  int x = o.x * native_size.x / output_size.x;
  int y = o.y * native_size.y / output_size.y;
  uint ux = uint(x);
  uvec4 g0 = row_at(5 * y);
  uvec4 g1 = row_at(5 * y + 1);
  uvec4 g2 = row_at(5 * y + 2);
  uvec4 g3 = row_at(5 * y + 3);
  uvec4 g4 = row_at(5 * y + 4);
  uint c;
  if (ux < g0.y || ux - g0.y >= g0.z) {
    c = g1.x;
  } else {
    c = g0.w;
    if (g4.y != 0u) {
      uvec3 s = sprite(int(g3.z), int(g3.w), ux);
      uvec3 a = plane(int(g2.z), int(g2.w), ux);
      uvec3 b = plane(int(g3.x), int(g3.y), ux);
      bool s_opaque = s.y != 0u;
      bool a_high = a.y != 0u && a.z != 0u;
      bool b_high = b.y != 0u && b.z != 0u;
      if (s_opaque && s.z != 0u) c = s.x;
      else if (a_high) c = a.x;
      else if (b_high) c = b.x;
      else if (s_opaque) c = s.x;
      else if (a.y != 0u) c = a.x;
      else if (b.y != 0u) c = b.x;
      if (g1.y != 0u && c < 64u) {
        uint op = ops_at(int(g4.x) + x / 8);
        uint bit = ux & 7u;
        bool dark = ((op >> bit) & 1u) != 0u;
        bool light = ((op >> (8u + bit)) & 1u) != 0u;
        bool high = s.z != 0u || ((op >> (16u + bit)) & 1u) != 0u;
        bool normal = a.z != 0u || b.z != 0u;
        bool wins = (s_opaque || dark || light) && (high || !(a_high || b_high));
        int level = normal ? 1 : 0;
        if (wins) {
          if (dark) level = 0;
          else if (light) level = normal ? 2 : 1;
          else level = (high || normal || (s.x & 15u) == 14u) ? 1 : 0;
        }
        if (level == 0) c += 64u;
        else if (level == 2) c += 128u;
      }
      if (g1.z != 0u && c < 193u && ((ux - g1.w) & g2.x) == 0u) c = (c & 63u) + 64u;
    }
  }
  uint argb = texelFetch(palettes_tex, ivec2(int(c), int(g2.y)), 0).r;
  result = vec4(float((argb >> 16) & 255u), float((argb >> 8) & 255u), float(argb & 255u),
                float(argb >> 24)) / 255.0;
}
)";
