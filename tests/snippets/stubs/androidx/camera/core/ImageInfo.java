package androidx.camera.core;

/** What the docs' snippets call of CameraX's ImageInfo; compile-time only. */
public interface ImageInfo {
    int getRotationDegrees();
}
