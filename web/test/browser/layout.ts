// Layout checks on the live page: control identities, and controls that leave the window, overlap
// each other, or whose legend or readout spills out of the control.

import type { Page } from 'playwright-core';

export function controlIds(page: Page): Promise<string[]> {
  return page.$$eval('[data-control-id]', (els) => els.map((e) => e.getAttribute('data-control-id')!));
}

/** Problems found, as readable lines; empty when the layout is clean. */
export function checkLayout(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const W = window.innerWidth;
    const H = window.innerHeight;
    const shown = (el: Element) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    };
    const name = (el: Element) =>
      el.getAttribute('data-control-id') ??
      el.querySelector('[data-control-id]')?.getAttribute('data-control-id') ??
      el.getAttribute('data-testid') ??
      el.querySelector('[data-testid]')?.getAttribute('data-testid') ??
      el.className;
    const tol = 0.5;
    // Every control, and every button or switch of the frame (the hint-language switch, the menus' buttons).
    const controls = [...document.querySelectorAll('.control, [data-control-id], button, [role="radio"]')].filter(
      shown,
    );
    for (const el of controls) {
      const r = el.getBoundingClientRect();
      if (r.left < -tol || r.top < -tol || r.right > W + tol || r.bottom > H + tol)
        problems.push(`outside the window: ${name(el)} ${JSON.stringify([r.left, r.top, r.right, r.bottom])}`);
    }
    const boxes = [...document.querySelectorAll('.control')].filter(shown);
    for (let i = 0; i < boxes.length; i++) {
      const a = boxes[i].getBoundingClientRect();
      for (let j = i + 1; j < boxes.length; j++) {
        const b = boxes[j].getBoundingClientRect();
        const overlap =
          Math.min(a.right, b.right) - Math.max(a.left, b.left) > tol &&
          Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > tol;
        if (overlap) problems.push(`overlap: ${name(boxes[i])} / ${name(boxes[j])}`);
      }
      for (const part of boxes[i].querySelectorAll('.control-label, .control-readout')) {
        const r = part.getBoundingClientRect();
        if (r.width > 0 && (r.left < a.left - 1 || r.right > a.right + 1))
          problems.push(`text spills out of ${name(boxes[i])}: "${part.textContent}"`);
      }
    }
    return problems;
  });
}

/**
 * Problems of reach, as readable lines: a control (or an option of it) whose centre hit-tests to
 * another element, that leaves its module, or whose label or readout is cut off.
 */
export function checkReach(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const tol = 0.5;
    const inside = (r: DOMRect, box: DOMRect) =>
      r.left >= box.left - tol && r.top >= box.top - tol && r.right <= box.right + tol && r.bottom <= box.bottom + tol;
    const rect = (r: DOMRect) => JSON.stringify([r.left, r.top, r.right, r.bottom].map(Math.round));
    for (const el of document.querySelectorAll('.module [data-control-id]')) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      const id = el.getAttribute('data-control-id');
      const module = el.closest('.module')!;
      const box = module.getBoundingClientRect();
      const where = `${id} in ${module.getAttribute('data-flow-id')}`;
      if (!inside(r, box)) problems.push(`leaves its module: ${where} ${rect(r)} / ${rect(box)}`);
      const parts = [el, ...el.querySelectorAll('[role="radio"], button')];
      for (const part of parts) {
        const p = part.getBoundingClientRect();
        if (p.width === 0) continue;
        const x = p.left + p.width / 2;
        const y = p.top + p.height / 2;
        const hit = document.elementFromPoint(x, y);
        if (!hit || !part.contains(hit))
          problems.push(`centre not reached: ${where} "${part.textContent}" hits ${hit?.className ?? 'nothing'}`);
        if (!inside(p, box)) problems.push(`leaves its module: ${where} "${part.textContent}"`);
      }
      const control = el.closest('.control') ?? el;
      for (const text of control.querySelectorAll('.control-label, .control-readout, .control-readout *')) {
        const t = text as HTMLElement;
        const tr = t.getBoundingClientRect();
        if (tr.width === 0) continue;
        if (!inside(tr, box)) problems.push(`text leaves its module: ${where} "${t.textContent}"`);
        if (t.scrollWidth > t.clientWidth + 1 && getComputedStyle(t).overflow !== 'visible')
          problems.push(`text cut off: ${where} "${t.textContent}"`);
      }
    }
    return problems;
  });
}
