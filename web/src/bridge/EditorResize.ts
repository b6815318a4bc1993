// Editor size requests: clamping to the limits and at most one request per animation frame.

import { EditorSizeLimits, FxEditorSize } from './msgTags';
import { clamp } from '../util/math';

export interface Size {
  width: number;
  height: number;
}

export function clampEditorSize(size: Size, opts: { expanded: boolean; fx: boolean }): Size {
  if (opts.fx) return { ...FxEditorSize };
  const L = EditorSizeLimits;
  return {
    width: clamp(size.width, L.minWidth, L.maxWidth),
    height: clamp(size.height, opts.expanded ? L.minHeightExpanded : L.minHeight, L.maxHeight),
  };
}

export interface FrameScheduler {
  request(cb: () => void): number;
  cancel(handle: number): void;
}

const browserFrames: FrameScheduler = {
  request: (cb) => requestAnimationFrame(cb),
  cancel: (h) => cancelAnimationFrame(h),
};

/**
 * Collects the sizes of a resize drag and sends at most one per frame, only when it differs from
 * the last one sent; releasing the drag sends a size that is still pending at once.
 */
export class ResizeThrottle {
  private lastSent: Size | null = null;
  private pending: Size | null = null;
  private frame: number | null = null;

  constructor(
    private readonly send: (size: Size) => void,
    private readonly frames: FrameScheduler = browserFrames,
  ) {}

  move(size: Size): void {
    this.pending = size;
    if (this.frame === null) {
      this.frame = this.frames.request(() => {
        this.frame = null;
        this.flush();
      });
    }
  }

  release(): void {
    if (this.frame !== null) {
      this.frames.cancel(this.frame);
      this.frame = null;
    }
    this.flush();
    this.lastSent = null;
  }

  private flush(): void {
    const size = this.pending;
    this.pending = null;
    if (!size) return;
    if (this.lastSent && this.lastSent.width === size.width && this.lastSent.height === size.height) return;
    this.lastSent = size;
    this.send(size);
  }
}
