// The calls of Gradle's Kotlin DSL, and of the Android plugin's, that the
// docs' build scripts make: enough to compile those scripts' Kotlin, not to
// run them. Each script's body becomes an extension of GradleScript.
package snippets.gradle

import java.io.File
import java.net.URI

class GradleScript {
    fun dependencyResolutionManagement(configure: DependencyResolution.() -> Unit) = DependencyResolution().configure()
    fun dependencies(configure: Dependencies.() -> Unit) = Dependencies().configure()
    fun android(configure: Android.() -> Unit) = Android().configure()
    fun uri(path: Any): URI = URI.create(path.toString())
    fun files(vararg paths: Any): List<Any> = paths.toList()
    fun file(path: Any): File = File(path.toString())
}

class DependencyResolution {
    fun repositories(configure: Repositories.() -> Unit) = Repositories().configure()
}

class Repositories {
    val declared = mutableListOf<String>()
    fun google() { declared += "google" }
    fun mavenCentral() { declared += "mavenCentral" }
    fun maven(configure: MavenRepository.() -> Unit) = MavenRepository().configure()
}

class MavenRepository {
    var url: URI? = null
}

class Dependencies {
    val declared = mutableListOf<Any>()
    fun implementation(notation: Any) { declared += notation }
}

class Android {
    fun defaultConfig(configure: DefaultConfig.() -> Unit) = DefaultConfig().configure()
    fun buildFeatures(configure: BuildFeatures.() -> Unit) = BuildFeatures().configure()
    fun externalNativeBuild(configure: ExternalNativeBuild.() -> Unit) = ExternalNativeBuild().configure()
}

class BuildFeatures {
    var prefab: Boolean = false
}

class ExternalNativeBuild {
    fun cmake(configure: Cmake.() -> Unit) = Cmake().configure()
}

class Cmake {
    var path: File? = null
}

class DefaultConfig {
    fun ndk(configure: Ndk.() -> Unit) = Ndk().configure()
}

class Ndk {
    val abiFilters: MutableSet<String> = mutableSetOf()
}
