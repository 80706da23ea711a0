/*
 * Builds a GStreamer element with one sink and one source pad that pushes each buffer, or list of
 * buffers, straight out of the source pad on the calling thread. The type is registered when the
 * first element is asked for; class setup installs the property and the pad templates, and
 * instance setup makes the pads from those templates. No packet is kept, and the only state is the
 * source pad and a stored latency number.
 */
#include "rtspclient/RtpPassThrough.h"

namespace rtspclient {

namespace {

// The type's name. The client library and a test binary that links its parts directly may both
// live in one process: the second copy then takes the type the first registered.
constexpr const char* kTypeName = "VistrelRtpPassThrough";

// Starts at 1, since GObject reserves property id 0.
enum PropertyId : guint { kPropertyLatency = 1 };

// GstElement has to stay the first member: the casts between the two types rely on both starting
// at the same address.
struct PassThrough {
  GstElement parent;
  GstPad* srcPad;
  guint latencyMs;  // only kept: nothing is held back
};

struct PassThroughClass {
  GstElementClass parent;
};

GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

PassThrough* Self(GstObject* parent) { return reinterpret_cast<PassThrough*>(parent); }

// The push takes ownership of the buffer even when it fails, so nothing is unreffed here. Its flow
// result goes back unchanged, so a flush, an end of stream or an error downstream reaches the
// pushing thread.
GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer) {
  return gst_pad_push(Self(parent)->srcPad, buffer);
}

GstFlowReturn ChainList(GstPad*, GstObject* parent, GstBufferList* list) {
  return gst_pad_push_list(Self(parent)->srcPad, list);
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id == kPropertyLatency) {
    reinterpret_cast<PassThrough*>(object)->latencyMs = g_value_get_uint(value);
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id == kPropertyLatency) {
    g_value_set_uint(value, reinterpret_cast<PassThrough*>(object)->latencyMs);
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void ClassInit(gpointer klass, gpointer) {
  auto* objectClass = G_OBJECT_CLASS(klass);
  // Both accessors have to be set before the property is installed: GObject refuses a readable and
  // writable property on a class without them.
  objectClass->set_property = &SetProperty;
  objectClass->get_property = &GetProperty;
  g_object_class_install_property(
      objectClass, kPropertyLatency,
      g_param_spec_uint("latency", "Latency", "Kept for rtpbin; packets are never held back", 0, G_MAXUINT, 0,
                        static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  auto* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
  gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
  gst_element_class_set_static_metadata(elementClass, "RTP pass-through", "Filter/Network/RTP",
                                        "Hands ordered RTP packets on in the reading thread", "vistrel");
}

void InstanceInit(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<PassThrough*>(instance);
  auto* element = GST_ELEMENT(instance);
  GstPad* sinkPad = gst_pad_new_from_static_template(&sinkTemplate, "sink");
  gst_pad_set_chain_function(sinkPad, &Chain);
  // Without a list function the pad would fall back to calling Chain once per buffer; this keeps a
  // list whole.
  gst_pad_set_chain_list_function(sinkPad, &ChainList);
  // Events, queries, caps and allocation go through unchanged (the pads' defaults follow the
  // element's internal link from one pad to the other).
  GST_PAD_SET_PROXY_CAPS(sinkPad);
  GST_PAD_SET_PROXY_ALLOCATION(sinkPad);
  GST_PAD_SET_PROXY_SCHEDULING(sinkPad);
  // A borrowed pointer: gst_element_add_pad below takes the floating reference, so the element
  // owns the pad and no finalizer has to release it.
  self->srcPad = gst_pad_new_from_static_template(&srcTemplate, "src");
  GST_PAD_SET_PROXY_CAPS(self->srcPad);
  GST_PAD_SET_PROXY_ALLOCATION(self->srcPad);
  GST_PAD_SET_PROXY_SCHEDULING(self->srcPad);
  gst_element_add_pad(element, sinkPad);
  gst_element_add_pad(element, self->srcPad);
  self->latencyMs = 0;
}

GType PassThroughType() {
  static const GType type = [] {
    if (const GType existing = g_type_from_name(kTypeName); existing != 0) return existing;
    return g_type_register_static_simple(GST_TYPE_ELEMENT, kTypeName, sizeof(PassThroughClass), &ClassInit,
                                         sizeof(PassThrough), &InstanceInit, static_cast<GTypeFlags>(0));
  }();
  return type;
}

}  // namespace

GstElement* MakeRtpPassThrough() { return GST_ELEMENT(g_object_new(PassThroughType(), nullptr)); }

}  // namespace rtspclient
