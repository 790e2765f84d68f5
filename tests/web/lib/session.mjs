// What most test files share: one headless Chromium and one server of the built page, made
// before the file's tests and closed after them, also when the browser fails to start (a
// server left open would keep the test run from ever ending).
import { before, after } from 'node:test';
import { Browser } from './browser.mjs';
import { serve } from './server.mjs';
import { settings } from './settings.mjs';

// Gives an object whose browser and server are there once the file's tests begin. setUp, if
// given, is called with it once both have started.
export function browserAndServer(setUp = null) {
  const session = { browser: null, server: null };
  before(async () => {
    session.server = await serve(settings.web);
    session.browser = await Browser.launch();
    await setUp?.(session);
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}
