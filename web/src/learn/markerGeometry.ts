// Where a learn marker goes: over a control that is displayed, visible and not fully transparent
// (itself and every ancestor), exactly its box; an element of zero size takes the union of its
// children's boxes. No margin: controls sit as close as 1 px apart, and a marker reaching over its
// neighbour's edge would take the clicks meant for the neighbour's marker.

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function isShown(el: Element): boolean {
  for (let e: Element | null = el; e; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse') return false;
    if (Number(style.opacity) === 0) return false;
  }
  return true;
}

function boxOf(el: Element): DOMRect | null {
  const r = el.getBoundingClientRect();
  if (r.width > 0 && r.height > 0) return r;
  const children = [...el.children].map(boxOf).filter((b): b is DOMRect => b !== null);
  if (children.length === 0) return null;
  const left = Math.min(...children.map((b) => b.left));
  const top = Math.min(...children.map((b) => b.top));
  const right = Math.max(...children.map((b) => b.right));
  const bottom = Math.max(...children.map((b) => b.bottom));
  return new DOMRect(left, top, right - left, bottom - top);
}

export function markerBox(el: Element): Box | null {
  if (!isShown(el)) return null;
  const r = boxOf(el);
  if (!r) return null;
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}
