// Types of the notice data scripts/licenses.mjs builds (the page's licence dialog reads the same).

export interface NativeNotice {
  name: string;
  license: string;
  description?: string;
  usedIn?: string;
  /** Index into `texts`, -1 when there is none. */
  text: number;
}

export interface PackageNotice {
  name: string;
  version: string;
  license: string;
  publisher: string;
  repository: string;
  text: number;
}

export interface NoticeData {
  core: NativeNotice[];
  sdks: NativeNotice[];
  backend: NativeNotice[];
  frontend: PackageNotice[];
  texts: string[];
}

export function runtimePackages(): { path: string; name: string; version: string; license: string }[];
export function noticeData(): NoticeData;
export function notices(): string;
